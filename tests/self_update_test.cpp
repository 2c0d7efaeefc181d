/*
 * Checks how an update's download becomes the installed program, and how that step is undone or
 * tidied up. Helpers build tiny ELF files and tarballs, and the SelfUpdate fixture puts a program
 * into a temporary folder. The tests follow the updater's order: plan_replacement decides which
 * file to write, program_in_update finds the program in the download, and replace_program puts it
 * in place. After that the previous program is either restored or removed. Many tests end by
 * listing the folder, so that a forgotten temporary file shows up as a failure.
 */
#include <archive.h>
#include <archive_entry.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "test_files.h"
#include "updates/archive_reader.h"
#include "updates/self_update.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The smallest whole ELF program: a header that points to no table. `cut` claims a section table
// past the file's end, as a program written in part would.
std::string elf_program(const std::string& tail, bool cut = false) {
  // Zeroed, so the offsets and counts of both tables are 0 and the header alone makes a whole
  // file. The tail only serves to tell one program from another.
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ehsize = sizeof header;
  // Ten section headers of 64 bytes from offset 4096 would end at byte 4736, while the file holds
  // 64 bytes and a short tail.
  if (cut) {
    header.e_shoff = 4096;
    header.e_shnum = 10;
    header.e_shentsize = sizeof(Elf64_Shdr);
  }
  // The length is given because the header holds zero bytes, at which a plain C string would end.
  return std::string(reinterpret_cast<const char*>(&header), sizeof header) + tail;
}

// Writes a .tar.gz of the entries to `fd`; an entry named "link -> target" is a symbolic link, and
// one of size `zeros` (with empty content) holds that many zero bytes, written in pieces.
void write_tarball(int fd, const std::vector<std::pair<std::string, std::string>>& entries, la_int64_t zeros = 0) {
  archive* writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  archive_write_add_filter_gzip(writer);
  // Level 1 is gzip's fastest, which counts when gigabytes of zeros go through it.
  archive_write_set_filter_option(writer, "gzip", "compression-level", "1");
  archive_write_open_fd(writer, fd);
  for (const auto& [name, content] : entries) {
    archive_entry* entry = archive_entry_new();
    // For "link -> /usr/bin/tavelin" the arrow is at 4: the name is the first 4 characters and the
    // target starts at 8. Without an arrow find gives npos, and substr(0, npos) is the whole name.
    const auto arrow = name.find(" -> ");
    archive_entry_set_pathname(entry, name.substr(0, arrow).c_str());
    // With `zeros` set, each empty entry that is not a link is filled, not just the first.
    const bool filler = content.empty() && zeros > 0 && arrow == std::string::npos;
    if (arrow != std::string::npos) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, name.substr(arrow + 4).c_str());
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      // A tar header stands before its data and carries the size, so the size must be known here,
      // before the header is written.
      archive_entry_set_size(entry, filler ? zeros : static_cast<la_int64_t>(content.size()));
    }
    archive_entry_set_perm(entry, 0644);
    archive_write_header(writer, entry);
    if (filler) {
      const std::string block(1 << 20, '\0');
      // Hands over the same 1 MiB block again and again; the last piece is cut to what is left. 3
      // GiB takes 3072 rounds.
      for (la_int64_t left = zeros; left > 0; left -= static_cast<la_int64_t>(block.size()))
        archive_write_data(writer, block.data(), std::min<std::size_t>(block.size(), static_cast<std::size_t>(left)));
    } else {
      archive_write_data(writer, content.data(), content.size());
    }
    archive_entry_free(entry);
  }
  // Writes the end of the archive and flushes gzip. The descriptor stays open and still belongs to
  // the caller.
  archive_write_close(writer);
  archive_write_free(writer);
}

// A folder holding the installed program, "bin/tavelin".
class SelfUpdate : public testing::Test {
 protected:
  SelfUpdate() {
    write_file(program, elf_program("the running program"));
    // A mode that new files do not usually get, so a replacement that fails to carry it over is
    // noticed.
    fs::permissions(program, fs::perms(0750));
  }
  // Sorted, because directory_iterator gives no fixed order. Hidden files are listed too, which is
  // how leftovers with a leading dot are caught.
  Lines files_in(const fs::path& folder) const {
    Lines names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The program is a regular file here, so the plan replaces it under its own name.
  ReplacementPlan plain() const { return plan_replacement(program, "0.1.39", "0.1.40"); }
  // The download as the updater writes it.
  NewProgramFile downloaded(const ReplacementPlan& plan, const std::string& bytes) {
    auto file = NewProgramFile::create(plan);
    EXPECT_TRUE(file) << file.error();
    EXPECT_TRUE(file.value().write(bytes));
    return std::move(file.value());
  }

  // Each of these is initialised from the one before it, so their order must stay. `temp` is
  // destroyed last of the three.
  TempFolder temp;
  const fs::path bin = temp.path() / "bin";
  const fs::path program = bin / "tavelin";
};

TEST_F(SelfUpdate, TheProgramIsTheElfFileItselfOrTheOneInATarball) {
  const std::string elf = elf_program("new");
  const auto tarball = [&](const std::vector<std::pair<std::string, std::string>>& entries) {
    // A folder apart from `bin`, so building a tarball cannot disturb the listing of `bin` at the
    // end.
    TempFolder scratch;
    const fs::path file = scratch.path() / "t.tar.gz";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    write_tarball(fd, entries);
    ::close(fd);
    return read_file(file);
  };
  // The last column holds the program's bytes where one is found and the error text where none is.
  // Members "a" and "b" both count as programs, so a member need not be called "tavelin". The last
  // row begins with gzip's signature, and its error differs from that of a file which is neither
  // ELF nor gzip.
  const struct {
    const char* name;
    std::string bytes;
    std::string program_or_error;
  } rows[] = {
      {"the program", elf, elf},
      {"a tarball", tarball({{"tavelin-0.1.40/README", "read me"}, {"tavelin-0.1.40/tavelin", elf}}), elf},
      {"no program", tarball({{"README", "read me"}}), "binary for the current target not found in the archive"},
      {"two programs", tarball({{"a", elf}, {"b", elf}}), "the archive holds more than one program"},
      {"a link", tarball({{"link -> /usr/bin/tavelin", ""}}), "binary for the current target not found in the archive"},
      {"a Windows file", "MZ a Windows installer", "invalid updater binary format"},
      {"not gzip", "\x1f\x8b not gzip at all", "Unrecognized archive format"},
  };
  for (const auto& row : rows) {
    auto found = program_in_update(downloaded(plain(), row.bytes), plain());
    EXPECT_EQ(found ? read_file(found.value().path()) : found.error(), row.program_or_error) << row.name;
  }
  // Nothing is left of the downloads and members once they are gone.
  EXPECT_EQ(files_in(bin), Lines{"tavelin"});
}

// The peak of this process's resident memory since `reset_peak_memory`, in bytes.
std::uint64_t peak_memory() {
  // The kernel gives the figure in kB, hence the factor 1024. stoull skips the blanks after the
  // label and stops before the unit. Without such a line the result is 0.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// Writing 5 to clear_refs sets the peak back to the present resident size. That size is returned
// as the base from which growth is measured.
std::uint64_t reset_peak_memory() {
  // The stream is a temporary, closed at the end of this statement, so the reset has reached the
  // kernel before the status is read.
  std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

TEST_F(SelfUpdate, AHugeMemberBeforeTheProgramIsSkippedWithoutBeingHeld) {
  auto download = NewProgramFile::create(plain());
  ASSERT_TRUE(download);
  const std::string elf = elf_program("after the zeros");
  // The archive goes straight into the download's descriptor. Its 3 GiB of zeros shrink to a small
  // file on disk, yet they must all be unpacked to reach the program behind them.
  write_tarball(download.value().fd(), {{"data.bin", ""}, {"tavelin", elf}}, la_int64_t{3} << 30);
  // Taken after the tarball is written, so the memory used for writing it does not count.
  const std::uint64_t start = reset_peak_memory();
  auto found = program_in_update(std::move(download.value()), plain());
  const std::uint64_t grown = peak_memory() - start;
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(read_file(found.value().path()), elf);
  // 50 MiB against a member of 3072 MiB: holding the member, or even a fiftieth of it, would fail.
  EXPECT_LT(grown, 50u << 20);
}

TEST_F(SelfUpdate, AReplacementKeepsTheModeAndThePreviousProgramUntilItIsPutBackOrRemoved) {
  // The order matters. The round with false puts the old program back, so the next one starts from
  // the same state; the round with true leaves the new program in place.
  for (const bool started : {false, true}) {
    auto replaced = replace_program(plain(), downloaded(plain(), elf_program("new")));
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(read_file(program), elf_program("new"));
    EXPECT_EQ(fs::status(program).permissions(), fs::perms(0750));
    // Until one of the two calls below, the old program exists as a second file that `previous`
    // names.
    EXPECT_EQ(read_file(replaced.value().previous), elf_program("the running program"));
    if (started) {
      remove_previous_program(replaced.value());
      EXPECT_EQ(read_file(program), elf_program("new"));
    } else {
      EXPECT_TRUE(restore_previous_program(replaced.value()));
      EXPECT_EQ(read_file(program), elf_program("the running program"));
    }
    EXPECT_EQ(files_in(bin), Lines{"tavelin"});
  }
}

TEST_F(SelfUpdate, AFailedRenameLeavesNothingBehind) {
  // The new file gone before its rename: the rename fails after the previous copy (or link) was made.
  const fs::path apps = temp.path() / "apps";
  const fs::path linked = temp.path() / "installed" / "tavelin";
  write_file(apps / "tavelin-0.1.39", elf_program("0.1.39"));
  fs::create_directories(linked.parent_path());
  // The link text is relative to the link's own folder, and the checks below expect it back letter
  // for letter.
  fs::create_symlink("../apps/tavelin-0.1.39", linked);
  const struct {
    const char* name;
    ReplacementPlan plan;
    std::string error;
  } rows[] = {
      {"the program's own file", plain(), "the program cannot be replaced: No such file or directory"},
      {"a versioned file behind a link", plan_replacement(linked, "0.1.39", "0.1.40"),
       "the new version cannot be named: No such file or directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Only the name is removed. `fresh` still goes to replace_program as a finished download, so
    // the failure comes from the rename finding no source.
    NewProgramFile fresh = downloaded(row.plan, elf_program("new"));
    ::unlink(fresh.path().c_str());
    const auto replaced = replace_program(row.plan, std::move(fresh));
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), row.error);
  }
  // Both layouts must look as they did before: the same program, the same link text, and no copy
  // or spare link beside them.
  EXPECT_EQ(files_in(bin), Lines{"tavelin"});
  EXPECT_EQ(read_file(program), elf_program("the running program"));
  EXPECT_EQ(files_in(linked.parent_path()), Lines{"tavelin"});
  EXPECT_EQ(fs::read_symlink(linked), "../apps/tavelin-0.1.39");
  EXPECT_EQ(files_in(apps), Lines{"tavelin-0.1.39"});
}

TEST_F(SelfUpdate, AVersionedFileBehindALinkGetsItsSuccessorBesideItAndTheLinkMoves) {
  const fs::path apps = temp.path() / "apps";
  const fs::path installed = temp.path() / "installed";
  fs::create_directories(installed);
  fs::create_directories(apps);
  write_file(apps / "tavelin-0.1.39", elf_program("0.1.39"));
  fs::create_symlink("../apps/tavelin-0.1.39", installed / "tavelin");
  // The old version stands in the name of the link's target, so the new file gets the same name
  // with 0.1.40 in its place.
  const ReplacementPlan plan = plan_replacement(installed / "tavelin", "0.1.39", "0.1.40");
  // Paths compare by their spelling, not by the file they lead to, so the ".." from the link text
  // has to be written here too.
  EXPECT_EQ(plan.file, installed / "../apps/tavelin-0.1.40");
  for (const bool started : {false, true}) {
    auto replaced = replace_program(plan, downloaded(plan, elf_program("0.1.40")));
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(fs::read_symlink(installed / "tavelin"), "../apps/tavelin-0.1.40");
    EXPECT_EQ(read_file(installed / "tavelin"), elf_program("0.1.40"));
    // The new version is a file of its own, so the old one keeps its name and content throughout.
    EXPECT_EQ(read_file(apps / "tavelin-0.1.39"), elf_program("0.1.39"));
    if (started) {
      remove_previous_program(replaced.value());
      // Unlike the copy made for a plain replacement, the previous version is a file in its own
      // right and stays after the removal.
      EXPECT_EQ(files_in(apps), (Lines{"tavelin-0.1.39", "tavelin-0.1.40"}));
    } else {
      EXPECT_TRUE(restore_previous_program(replaced.value()));
      EXPECT_EQ(fs::read_symlink(installed / "tavelin"), "../apps/tavelin-0.1.39");
      // Restoring points the link back and also deletes the new version's file, which lets the
      // second round start afresh.
      EXPECT_EQ(files_in(apps), Lines{"tavelin-0.1.39"});
    }
    EXPECT_EQ(files_in(installed), Lines{"tavelin"});
  }
}

// The target's name holds no version to exchange, so the target itself is overwritten. The link
// stays as it is, which the plan shows by having no link text.
TEST_F(SelfUpdate, ALinkToAnUnversionedNameReplacesItsTarget) {
  const fs::path link = temp.path() / "tavelin-link";
  fs::create_symlink(program, link);
  const ReplacementPlan plan = plan_replacement(link, "0.1.39", "0.1.40");
  EXPECT_EQ(plan.program, program);
  EXPECT_EQ(plan.file, program);
  EXPECT_EQ(plan.link_text, std::nullopt);
}

TEST_F(SelfUpdate, TheProgramAsStartedIsTheLinkThatNamesItElseItsOwnFile) {
  const fs::path link = temp.path() / "links" / "tavelin";
  fs::create_directories(link.parent_path());
  fs::create_symlink(program, link);
  write_file(temp.path() / "other" / "tavelin", "another program");
  // Puts the unrelated "tavelin" ahead of the link. The lookup then settles on the program's own
  // path, although the link stands further on in the search path.
  const std::string folders = (temp.path() / "other").string() + ":" + link.parent_path().string();
  const struct {
    const char* name;
    std::string first_argument;
    std::string search_path;
    fs::path started;
  } rows[] = {
      {"by the link's path", link.string(), "", link},
      {"by the program's path", program.string(), "", program},
      {"by name, the link first in the search path", "tavelin", link.parent_path().string(), link},
      {"by name, another file first", "tavelin", folders, program},
      {"by a name found nowhere", "tavelin", "/nonexistent", program},
      {"with no first argument", "", folders, program},
  };
  for (const auto& row : rows)
    EXPECT_EQ(program_as_started(row.first_argument, row.search_path, program), row.started) << row.name;
}

TEST_F(SelfUpdate, AStartTidiesWhatAnInterruptedUpdateLeft) {
  const auto hidden = [&](const std::string& name, const std::string& content) { write_file(bin / name, content); };
  // Another's files and names that only resemble the update's stay.
  const Lines others = {".tavelin-notes", ".tavelin.newer", "other.previous-AAAAAA"};
  // The second program has a valid ELF header but a section table past its end, so it counts as
  // cut short. In the third row an empty string means that no program file is written.
  const struct {
    const char* name;
    std::string program;
    std::string after;
  } rows[] = {
      {"a whole program: the copies go", elf_program("new"), elf_program("new")},
      {"a program cut short: the previous comes back", elf_program("new", true), elf_program("previous")},
      {"no program at all: the previous comes back", "", elf_program("previous")},
  };
  for (const auto& row : rows) {
    // Each round starts from an empty place; write_file makes the folder again.
    fs::remove_all(bin);
    if (!row.program.empty()) write_file(program, row.program);
    hidden(".tavelin.new-AAAAAA", "half a program");
    hidden(".tavelin.previous-BBBBBB", elf_program("previous"));
    for (const auto& other : others) hidden(other, "mine");
    // Both versions are the same, as at a start where no update is under way.
    const Lines done = tidy_update_leftovers(plan_replacement(program, "0.1.39", "0.1.39"));
    // Two leftovers give two entries in every row, whether the previous program is deleted or put
    // back.
    EXPECT_EQ(done.size(), 2u) << row.name;
    EXPECT_EQ(read_file(program), row.after) << row.name;
    Lines expected = others;
    expected.push_back("tavelin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(bin), expected) << row.name;
  }
}

// The row cut to 20 bytes still has the ELF signature but not the whole 64-byte header, so the
// signature alone is not enough.
TEST(WholeProgram, IsAnElfFileHoldingTheTablesItsHeaderPointsTo) {
  TempFolder folder;
  const struct {
    const char* name;
    std::string bytes;
    bool whole;
  } rows[] = {
      {"whole", elf_program(""), true},
      {"cut short", elf_program("", true), false},
      {"only the header's start", elf_program("").substr(0, 20), false},
      {"not ELF", "#!/bin/sh\n", false},
  };
  for (const auto& row : rows) {
    write_file(folder.path() / "p", row.bytes);
    EXPECT_EQ(is_whole_program(folder.path() / "p"), row.whole) << row.name;
  }
  // A path with no file behind it gives false as well, so callers need not check first that the
  // file exists.
  EXPECT_FALSE(is_whole_program(folder.path() / "missing"));
}

}  // namespace
}  // namespace tv
