import { brotliDecompressSync } from "node:zlib";

// Reads the characters a WOFF2 font maps to glyphs, from its character map: enough of the
// format (its header, table directory and compressed tables) for the tests of the faces' ranges.

// The tags a table directory entry names by their index in this list (the format's own order).
const knownTags = (
  "cmap,head,hhea,hmtx,maxp,name,OS/2,post,cvt ,fpgm,glyf,loca,prep,CFF ,VORG,EBDT," +
  "EBLC,gasp,hdmx,kern,LTSH,PCLT,VDMX,vhea,vmtx,BASE,GDEF,GPOS,GSUB,EBSC,JSTF,MATH," +
  "CBDT,CBLC,COLR,CPAL,SVG ,sbix,acnt,avar,bdat,bloc,bsln,cvar,fdsc,feat,fmtx,fvar," +
  "gvar,hsty,just,lcar,mort,morx,opbd,prop,trak,Zapf,Silf,Glat,Gloc,Feat,Sill"
).split(",");

/** The code points the font's character map gives a glyph, in ascending order. */
export function woff2CodePoints(font: Buffer): number[] {
  let at = 0;
  const base128 = () => {
    let value = 0;
    for (let byte = 0; byte < 5; byte++) {
      const next = font[at++];
      value = value * 128 + (next & 0x7f);
      if ((next & 0x80) === 0) return value;
    }
    throw new Error("a table length runs over five bytes");
  };
  if (font.toString("latin1", 0, 4) !== "wOF2") throw new Error("not a WOFF2 font");
  const tableCount = font.readUInt16BE(12);
  const compressedLength = font.readUInt32BE(20);
  at = 48;
  const tables: { tag: string; length: number }[] = [];
  for (let table = 0; table < tableCount; table++) {
    const flags = font[at++];
    let tag = knownTags[flags & 0x3f];
    if ((flags & 0x3f) === 0x3f) {
      tag = font.toString("latin1", at, at + 4);
      at += 4;
    }
    const transform = flags >> 6;
    const originalLength = base128();
    // glyf and loca are transformed unless their version is 3; every other table when it is not 0.
    const transformed = tag === "glyf" || tag === "loca" ? transform !== 3 : transform !== 0;
    tables.push({ tag, length: transformed ? base128() : originalLength });
  }
  const data = brotliDecompressSync(font.subarray(at, at + compressedLength));
  let offset = 0;
  for (const { tag, length } of tables) {
    if (tag === "cmap") return mappedCodePoints(data.subarray(offset, offset + length));
    offset += length;
  }
  throw new Error("the font has no character map");
}

// Formats 4 (the Basic Multilingual Plane, in segments) and 12 (groups over every plane).
function mappedCodePoints(cmap: Buffer): number[] {
  const points = new Set<number>();
  const subtables = cmap.readUInt16BE(2);
  for (let subtable = 0; subtable < subtables; subtable++) {
    const start = cmap.readUInt32BE(4 + subtable * 8 + 4);
    const format = cmap.readUInt16BE(start);
    if (format === 12) {
      const groups = cmap.readUInt32BE(start + 12);
      for (let group = 0; group < groups; group++) {
        const first = cmap.readUInt32BE(start + 16 + group * 12);
        const last = cmap.readUInt32BE(start + 20 + group * 12);
        for (let point = first; point <= last; point++) points.add(point);
      }
    } else if (format === 4) {
      const segments = cmap.readUInt16BE(start + 6) / 2;
      for (let segment = 0; segment < segments; segment++) {
        const last = cmap.readUInt16BE(start + 14 + segment * 2);
        const first = cmap.readUInt16BE(start + 16 + segments * 2 + segment * 2);
        // The last segment, 0xFFFF alone, only ends the table.
        for (let point = first; point <= last && point !== 0xffff; point++) points.add(point);
      }
    }
  }
  return [...points].sort((a, b) => a - b);
}
