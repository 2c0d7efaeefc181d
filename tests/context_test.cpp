/*
 * Checks what the program is built from before a window exists: the embedded interface files, the
 * application record, the permission table, the thread the context is created on, and the order in
 * which services start. The asset tests each build a context and compare its table with the
 * interface folder on disk or with the links inside the served page. The thread tests pass their
 * own body or thread-creating function to the start-up code to force its failures. The registry
 * tests use services that merely note that they were started.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QString>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/context.h"
#include "bridge/service_registry.h"
#include "test_files.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// The counts must agree and each key must match its file byte for byte, so neither a file left out
// of the table nor a key without a file goes unnoticed.
TEST(Assets, EveryKeyDecompressesToItsBuiltFile) {
  const auto context = build_context();
  const fs::path dist = TAVELIN_UI_DIST;
  const auto keys = context->assets.keys();
  EXPECT_TRUE(std::find(keys.begin(), keys.end(), "/index.html") != keys.end());
  std::size_t files = 0;
  // Directories are visited too, but is_regular_file() is false for them and adds 0.
  for (const auto& entry : fs::recursive_directory_iterator(dist)) files += entry.is_regular_file();
  EXPECT_EQ(keys.size(), files);
  for (const auto& key : keys) {
    // The leading slash is checked because substr(1) below cuts it off: /index.html becomes
    // index.html inside dist. Joined with its slash, the key would be an absolute path and replace
    // dist altogether.
    ASSERT_EQ(key.front(), '/');
    const auto bytes = context->assets.get(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(*bytes, read_file(dist / key.substr(1))) << key;
  }
}

// The program and these tests link the release interface's table; the hook through which the
// whole-program tests take the page's store belongs to the test build's alone.
TEST(Assets, TheProgramsInterfaceHoldsNoTestHarness) {
  const auto context = build_context();
  for (const auto& key : context->assets.keys())
    EXPECT_EQ(context->assets.get(key)->find("__TAVELIN_TEST_HARNESS__"), std::string::npos) << key;
}

// A near miss gets no file: neither case, a missing leading slash nor a trailing slash is
// forgiven, and an unknown path does not fall back to the index page.
TEST(Assets, LookupIsExact) {
  const auto context = build_context();
  for (const char* path : {"/Index.html", "/index.HTML", "index.html", "/index.html/", "/missing.js", ""})
    EXPECT_FALSE(context->assets.get(path).has_value()) << path;
}

TEST(Assets, EveryLinkOfThePageAndItsStyleSheetsNamesAKey) {
  const auto context = build_context();
  const auto keys = context->assets.keys();
  const std::set<std::string> table(keys.begin(), keys.end());
  const std::string page = *context->assets.get("/index.html");
  // The backslash before the last quote keeps the bracket and quote from ending the raw string
  // early; the expression itself reads it as a plain quote. Group 1 is the link without its
  // quotes.
  static const QRegularExpression link(QStringLiteral(R"((?:href|src)="([^"]+)\")"));
  int links = 0;
  for (const auto& match : link.globalMatch(QString::fromStdString(page))) {
    ++links;
    EXPECT_TRUE(table.count(match.captured(1).toStdString())) << match.captured(1).toStdString();
  }
  // Without a lower limit, an expression that matched nothing would let the test pass with no link
  // checked.
  EXPECT_GE(links, 4);
  // The quotes inside url() are optional in CSS, so they are matched outside the captured group.
  static const QRegularExpression url(QStringLiteral(R"(url\(["']?([^"')]+)["']?\))"));
  for (const auto& key : keys) {
    if (!key.ends_with(".css")) continue;
    const std::string sheet = *context->assets.get(key);
    const fs::path folder = fs::path(key).parent_path();
    for (const auto& match : url.globalMatch(QString::fromStdString(sheet))) {
      std::string target = match.captured(1).toStdString();
      // A data: address carries its content within itself and needs no key.
      if (target.starts_with("data:")) continue;
      // A relative address counts from the style sheet's folder: ../fonts/x.woff2 in /assets/a.css
      // becomes /assets/../fonts/x.woff2 and then /fonts/x.woff2. A query or fragment is not cut
      // off, so an address with one must match a key as it stands.
      if (!target.starts_with("/")) target = (folder / target).lexically_normal().generic_string();
      EXPECT_TRUE(table.count(target)) << key << " names " << target;
    }
  }
}

TEST(Assets, ScriptHashIsTheDigestOfTheServedScript) {
  const auto context = build_context();
  ASSERT_EQ(context->assets.script_hashes().size(), 1u);
  const std::string& hash = context->assets.script_hashes()[0];
  // SHA-256 gives 32 bytes, which are 44 characters in base64. The opening quote and sha256- add 8
  // and the closing quote 1, which makes 53.
  EXPECT_EQ(hash.size(), 53u);
  const std::string page = *context->assets.get("/index.html");
  const auto match =
      QRegularExpression(QStringLiteral(R"(src="(/assets/[^"]+\.js)\")")).match(QString::fromStdString(page));
  ASSERT_TRUE(match.hasMatch());
  // The digest is taken over the script as the table serves it, since a browser hashes the text it
  // receives: one changed byte would make the hash useless.
  const std::string script = *context->assets.get(match.captured(1).toStdString());
  const auto digest =
      QCryptographicHash::hash(QByteArray::fromStdString(script), QCryptographicHash::Sha256).toBase64();
  EXPECT_EQ(hash, "'sha256-" + digest.toStdString() + "'");
}

TEST(Assets, MimeTypes) {
  // The last path has an extension without a type of its own and gets the general binary type.
  const std::pair<const char*, const char*> cases[] = {{"/index.html", "text/html"},
                                                       {"/assets/index-x.js", "text/javascript"},
                                                       {"/assets/index-x.css", "text/css"},
                                                       {"/fontawesome/webfonts/fa-light-300.woff2", "font/woff2"},
                                                       {"/a.ttf", "font/ttf"},
                                                       {"/a.bin", "application/octet-stream"}};
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

TEST(Context, RecordOfTheApplicationAndWindow) {
  const auto context = build_context();
  EXPECT_EQ(context->product_name, "Tavelin");
  // The version has one source, which a release changes: the interface's package file.
  const auto package = nlohmann::json::parse(read_file(fs::path(TAVELIN_TEST_FIXTURES) / "../../package.json"));
  EXPECT_EQ(context->version, package.at("version").get<std::string>());
  EXPECT_EQ(context->identifier, "com.tavelin");
  EXPECT_EQ(context->package.description, "Tavelin is a desktop application to manage your todo lists and print them.");
  EXPECT_EQ(context->window.title, "Tavelin");
  EXPECT_EQ(context->window.width, 800);
  EXPECT_EQ(context->window.height, 600);
  EXPECT_TRUE(context->window.maximized);
  // The window is maximized but hidden at first, so it has to be shown explicitly before a user
  // sees it.
  EXPECT_FALSE(context->window.visible);
  EXPECT_EQ(context->updater_public_key.size(), 152u);
  // Four bytes for each RGBA pixel, so 1024 pixels.
  EXPECT_EQ(context->window_icon_rgba.size(), 4096u);
}

// Names are compared whole and with their case: version is allowed and Version is not,
// read_text_file is allowed and read_file is not. The program's own print is not in this table
// either, although the router runs it, so the table governs the plugin commands and not the
// program's own.
TEST(Context, PermissionTable) {
  const auto context = build_context();
  for (const char* allowed :
       {"plugin:app|version", "plugin:app|name", "plugin:app|identifier", "plugin:clipboard-manager|read_text",
        "plugin:clipboard-manager|write_text", "plugin:dialog|open", "plugin:dialog|save", "plugin:fs|read_text_file",
        "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:process|restart",
        "plugin:window|set_focus", "plugin:window|destroy", "plugin:store|load", "plugin:store|set",
        "plugin:window-state|filename"})
    EXPECT_TRUE(context->permissions.allows(allowed)) << allowed;
  for (const char* refused : {"plugin:window|set_title", "plugin:fs|mkdir", "plugin:fs|write_text_file",
                              "plugin:fs|read_file", "plugin:app|Version", "plugin:shell|open", "print"})
    EXPECT_FALSE(context->permissions.allows(refused)) << refused;
}

TEST(ContextThread, RunsWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  // The body runs on the new thread and asks that thread for its own stack size. It still has to
  // return a context, because that is what the function hands back.
  run_on_context_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    // pthread_getattr_np fills the attributes with resources of their own, which have to be
    // released here.
    pthread_attr_destroy(&attributes);
    return build_context();
  });
  // At least, not exactly: the system may round a stack size up.
  EXPECT_GE(stack, context_thread_stack_size);
}

TEST(ContextThread, ABodyThatThrowsIsRethrown) {
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void. An exception leaving a thread uncaught would end the process, so it has to be carried
  // over to the caller.
  EXPECT_THROW(run_on_context_thread([]() -> std::unique_ptr<AppContext> { throw std::runtime_error("boom"); }),
               std::runtime_error);
}

// Has the signature of pthread_create so that it can take its place. Like pthread_create, it
// reports the failure through its return value and not through errno.
int failing_thread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
  return EAGAIN;
}

TEST(ContextThreadDeathTest, AThreadThatCannotStartEndsStartUpWith101) {
  // The call ends the process, so GoogleTest runs it in a child and matches the child's error
  // output. The pattern stops after the colon, which leaves the system's reason for the failure
  // open.
  EXPECT_EXIT(build_context_or_exit(build_context, failing_thread_create), testing::ExitedWithCode(101),
              "unable to create thread with 8MiB stack: ");
}

TEST(ContextThreadDeathTest, ABodyThatThrowsEndsStartUpWith101) {
  // The same exit code as for a thread that cannot start; the message tells the two apart and ends
  // with the exception's own text.
  EXPECT_EXIT(build_context_or_exit([]() -> std::unique_ptr<AppContext> { throw std::runtime_error("boom"); }),
              testing::ExitedWithCode(101), "the generated context panicked while it was being created: boom");
}

TEST(ServiceRegistry, ARepeatedNameReplacesTheEarlierEntryWhichNeverStarts) {
  ServiceRegistry registry;
  std::vector<std::string> started;
  for (const char* name : {"single-instance", "process", "updater", "log"})
    registry.add(name, [&, name] { started.push_back(name); });
  registry.add("log", [&] { started.push_back("log (configured)"); });
  for (const char* name : {"os", "store", "fs", "dialog", "clipboard-manager"})
    registry.add(name, [&, name] { started.push_back(name); });
  registry.start_all();
  // The second log takes over the place of the first, between updater and os, and is not moved to
  // the end. Its position decides when it starts, so replacing an entry leaves the order intact.
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"single-instance", "process", "updater", "log", "os", "store",
                                                        "fs", "dialog", "clipboard-manager"}));
  EXPECT_EQ(started[3], "log (configured)");
  // Compares whole strings, so "log (configured)" does not count: the replaced function has not
  // run.
  EXPECT_EQ(std::count(started.begin(), started.end(), "log"), 0);
}

TEST(ServiceRegistry, AFailingStartStopsTheRest) {
  ServiceRegistry registry;
  bool later = false;
  registry.add("a", [] { throw std::runtime_error("cannot start"); });
  registry.add("b", [&] { later = true; });
  // The exception passes through start_all() to the caller, and the entries after the failing one
  // are not started.
  EXPECT_THROW(registry.start_all(), std::runtime_error);
  EXPECT_FALSE(later);
}

}  // namespace
}  // namespace tv
