import { lastPathSegment, shortenFolderPath } from "./path-text";

const emojis = "😀".repeat(14);

describe("the two lines of a recent document", () => {
  it.each([
    ["C:\\Users\\user\\Documents\\groceries.tvl", "groceries.tvl", "C:\\Users\\user\\Documents"],
    [
      "C:\\Users\\user\\Documents\\Recipe\\groceries.tvl",
      "groceries.tvl",
      "C:\\Users\\user\\Documents\\Recipe",
    ],
    ["C:\\Users\\user\\Documents\\Recipes\\groceries.tvl", "groceries.tvl", "C:\\Users\\...\\Recipes"],
    [
      "C:\\Users\\user\\Documents\\A very long folder name for lists\\groceries.tvl",
      "groceries.tvl",
      "C:\\Users\\...\\A very long folder name for lists",
    ],
    ["C:/Users/user/Documents/Lists/Household/groceries.tvl", "groceries.tvl", "C:/.../Household"],
    ["/home/user/projects/household/lists/groceries.tvl", "groceries.tvl", "/home/.../lists"],
    ["D:\\groceries.tvl", "groceries.tvl", "D:"],
    ["groceries.tvl", "groceries.tvl", "groceries.tvl"],
    // A trailing separator names the last folder; the folder line is the one holding it.
    ["C:\\Users\\user\\Documents\\", "Documents", "C:\\Users\\user\\Documents"],
    ["/home/user/lists/", "lists", "/home/user/lists"],
    // A root alone.
    ["/", "", "/"],
    ["C:\\", "C:", "C:"],
    // Too long, but too few segments to shorten: the folder is shown whole.
    [
      "C:\\A very long folder name for lists\\groceries.tvl",
      "groceries.tvl",
      "C:\\A very long folder name for lists",
    ],
    [
      "/A very long folder name for lists/groceries.tvl",
      "groceries.tvl",
      "/A very long folder name for lists",
    ],
    ["A very long folder name for lists/groceries.tvl", "groceries.tvl", "A very long folder name for lists"],
    // A file at the top of the tree keeps its whole path.
    ["/groceries.tvl", "groceries.tvl", "/groceries.tvl"],
    // Lengths are UTF-16 code units: 18 characters, 32 units.
    [`/ab/${emojis}/groceries.tvl`, "groceries.tvl", `/ab/.../${emojis}`],
    // A backslash anywhere makes it the separator; slashes are then plain characters.
    ["C:\\lists/old\\groceries.tvl", "groceries.tvl", "C:\\lists/old"],
  ])("%s: %s in %s", (path, name, folder) => {
    expect([lastPathSegment(path), shortenFolderPath(path, 30)]).toEqual([name, folder]);
  });
});
