// Reads a receipt printer's byte stream back, command by command, the way a printer would: for
// the tests, which check the encoder against it rather than against the encoder itself.

export type EscPosCommand =
  | { readonly kind: "initialize" | "cancelKanji" | "defaultLineSpacing" | "lineFeed" | "carriageReturn" }
  | { readonly kind: "font" | "lineSpacing" | "cut"; readonly n: number }
  | { readonly kind: "bitImage"; readonly mode: number; readonly columns: number; readonly data: Uint8Array };

/** A printed picture: one flag a dot, true for black, rows from the top. */
export interface DotPicture {
  readonly width: number;
  readonly rows: boolean[][];
}

export interface DecodedJob {
  readonly commands: readonly EscPosCommand[];
  /** The pictures between cuts, each made of the bit-image bands that came before the cut. */
  readonly pictures: readonly DotPicture[];
}

const bytesPerColumn: Record<number, number> = { 0: 1, 1: 1, 32: 3, 33: 3 };

function read(bytes: Uint8Array, at: number, count: number): Uint8Array {
  if (at + count > bytes.length) throw new Error(`stream ends inside a command at byte ${at}`);
  return bytes.subarray(at, at + count);
}

/** The commands of a stream; throws on a byte that starts no known command. */
export function decodeCommands(bytes: Uint8Array): EscPosCommand[] {
  const commands: EscPosCommand[] = [];
  let at = 0;
  while (at < bytes.length) {
    const [a, b] = [bytes[at], bytes[at + 1]];
    if (a === 0x0a || a === 0x0d) {
      commands.push({ kind: a === 0x0a ? "lineFeed" : "carriageReturn" });
      at += 1;
    } else if (a === 0x1b && b === 0x40) {
      commands.push({ kind: "initialize" });
      at += 2;
    } else if (a === 0x1c && b === 0x2e) {
      commands.push({ kind: "cancelKanji" });
      at += 2;
    } else if (a === 0x1b && b === 0x32) {
      commands.push({ kind: "defaultLineSpacing" });
      at += 2;
    } else if (a === 0x1b && (b === 0x4d || b === 0x33)) {
      commands.push({ kind: b === 0x4d ? "font" : "lineSpacing", n: read(bytes, at, 3)[2] });
      at += 3;
    } else if (a === 0x1d && b === 0x56) {
      commands.push({ kind: "cut", n: read(bytes, at, 3)[2] });
      at += 3;
    } else if (a === 0x1b && b === 0x2a) {
      const [, , mode, nL, nH] = read(bytes, at, 5);
      const perColumn = bytesPerColumn[mode];
      if (perColumn === undefined) throw new Error(`unknown bit-image mode ${mode} at byte ${at}`);
      const columns = nL + 256 * nH;
      const data = read(bytes, at + 5, columns * perColumn).slice();
      commands.push({ kind: "bitImage", mode, columns, data });
      at += 5 + data.length;
    } else {
      throw new Error(`unknown byte 0x${a.toString(16)} at byte ${at}`);
    }
  }
  return commands;
}

/** 24-dot bands stacked into one picture: byte k of a column holds rows 8k to 8k + 7, top bit first. */
function bandsToPicture(bands: readonly Uint8Array[], width: number): DotPicture {
  const rows: boolean[][] = [];
  for (const band of bands)
    for (let row = 0; row < 24; row++)
      rows.push(
        Array.from({ length: width }, (_, x) => (band[x * 3 + (row >> 3)] & (0x80 >> (row & 7))) !== 0),
      );
  return { width, rows };
}

/** The commands and the pictures printed between cuts. */
export function decodeJob(bytes: Uint8Array): DecodedJob {
  const commands = decodeCommands(bytes);
  const pictures: DotPicture[] = [];
  let bands: Uint8Array[] = [];
  let width = 0;
  for (const command of commands) {
    if (command.kind === "bitImage") {
      if (command.mode !== 33) throw new Error("expected 24-dot double-density bands");
      bands.push(command.data);
      width = command.columns;
    } else if (command.kind === "cut") {
      pictures.push(bandsToPicture(bands, width));
      bands = [];
    }
  }
  return { commands, pictures };
}
