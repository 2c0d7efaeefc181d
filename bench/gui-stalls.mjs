// The GUI thread's stalls that the program's test build writes (TAVELIN_TEST_GUI_STALL_LOG).
import { existsSync, readFileSync } from "node:fs";

// The longest stall of the GUI thread that the program's test build wrote ({start, duration},
// start in milliseconds since the epoch) overlapping [from, to]; null from a program that does not
// watch its GUI thread (it creates the file as it starts).
export function longestGuiStall(file, from, to = Infinity) {
  if (!existsSync(file)) return null;
  const stalls = readFileSync(file, "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line));
  return Math.max(
    0,
    ...stalls
      .filter((stall) => stall.start + stall.duration >= from && stall.start <= to)
      .map((stall) => stall.duration),
  );
}
