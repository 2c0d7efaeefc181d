import { gunzipSync } from "node:zlib";

/** The job's bytes as a `print` call carried them: gzip, in base64. */
export function sentJobBytes(args: Record<string, unknown>): Buffer {
  return gunzipSync(Buffer.from(args.dataGzipBase64 as string, "base64"));
}
