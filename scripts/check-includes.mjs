// Refuses the host includes that the build cannot: each concern of src/ is a library that sees
// only the concerns it links (CMakeLists.txt), so an include of a concern it does not link fails
// to compile. Two ways around that are checked here, by `make lint`:
//
//   - a quoted include by a path relative to the including file that reaches another folder of
//     src/ ("../app/app.h"): another concern is named from src/ ("app/app.h"), where its
//     library's include folder is;
//   - a Qt module that a GUI-free concern may not use: every Qt module's headers lie under one
//     folder, which comes with QtCore, so <QtWidgets/QWidget> compiles wherever QtCore is linked.
//
//   folder of src/   Qt modules
//   platform/        every module
//   any other        QtCore, QtConcurrent, QtNetwork
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";

// The host's sources: the checkout's src/, or the folder given.
const SRC = path.resolve(
  process.argv[2] ?? path.join(path.dirname(new URL(import.meta.url).pathname), "..", "src"),
);
const ROOT = path.dirname(SRC);
const GUI_FREE_QT = ["QtCore", "QtConcurrent", "QtNetwork"];

function qtHeadersFolder() {
  try {
    const folder = execFileSync("qtpaths6", ["--query", "QT_INSTALL_HEADERS"], { encoding: "utf8" }).trim();
    if (folder && existsSync(folder)) return folder;
  } catch {
    // No qtpaths6: look where Debian puts the headers.
  }
  for (const folder of [
    "/usr/include/x86_64-linux-gnu/qt6",
    "/usr/include/aarch64-linux-gnu/qt6",
    "/usr/include/qt6",
  ])
    if (existsSync(folder)) return folder;
  throw new Error("the Qt 6 headers were not found (qtpaths6 --query QT_INSTALL_HEADERS)");
}

// The Qt module of an angle-bracket include, or null when it is not Qt's: "QtWidgets/QWidget" and
// "QtWidgets" name theirs, a bare "QWidget" is looked up among the modules' folders.
function qtModuleOf(header, headers, modules) {
  const first = header.split("/")[0];
  if (modules.includes(first)) return first;
  if (!/^Q[A-Za-z0-9]+$/.test(header)) return null;
  return modules.find((module) => existsSync(path.join(headers, module, header))) ?? "an unknown Qt module";
}

function sourceFiles(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(full);
    return /\.(h|hpp|cpp|cc)$/.test(entry.name) ? [full] : [];
  });
}

// The folder of src/ that a quoted include reaches by a path relative to the including file.
function folderReachedBeside(file, header) {
  const target = path.resolve(path.dirname(file), header);
  if (!existsSync(target) || !target.startsWith(SRC + path.sep)) return null;
  return path.relative(SRC, target).split(path.sep)[0];
}

function wrongWayIncludes() {
  const headers = qtHeadersFolder();
  const modules = readdirSync(headers).filter((name) => name.startsWith("Qt"));
  const problems = [];
  for (const file of sourceFiles(SRC)) {
    const folder = path.relative(SRC, file).split(path.sep)[0];
    const qtModules = folder === "platform" ? null : GUI_FREE_QT;
    readFileSync(file, "utf8")
      .split("\n")
      .forEach((line, index) => {
        const include = /^\s*#\s*include\s*([<"])([^>"]+)[>"]/.exec(line);
        if (!include) return;
        const [, kind, header] = include;
        const where = `${path.relative(ROOT, file)}:${index + 1}: ${kind}${header}${kind === "<" ? ">" : '"'}`;
        if (kind === '"') {
          const target = folderReachedBeside(file, header);
          if (target && target !== folder)
            problems.push(`${where}: ${folder}/ names ${target}/ by a relative path, not from src/`);
        } else if (qtModules) {
          const module = qtModuleOf(header, headers, modules);
          if (module && !qtModules.includes(module))
            problems.push(`${where}: ${folder}/ may use only ${qtModules.join(", ")}, not ${module}`);
        }
      });
  }
  return problems;
}

const problems = wrongWayIncludes();
for (const problem of problems) console.error(problem);
if (problems.length > 0) {
  console.error(
    `${problems.length} include(s) run the wrong way (rules in scripts/check-includes.mjs and CMakeLists.txt)`,
  );
  process.exit(1);
}
