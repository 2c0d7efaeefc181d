import { FormatRegistry, Type, type TSchema, type StaticDecode } from "@sinclair/typebox";
import { TypeCompiler } from "@sinclair/typebox/compiler";
import type { ResultPair } from "./result-pair";

// Record schemas of the document. Checkers are compiled once, on first use; string formats are
// looked up by name on every check, so compiling before `registerFormats` is fine.

export const IdSchema = Type.String({ format: "cuid2" });
export const ParentIdSchema = Type.Union([IdSchema, Type.Literal("root"), Type.Literal("trash")]);
export const PositionSchema = Type.String();
export const TextSchema = Type.String();
export const FinishedSchema = Type.Boolean();
export const TrashedSchema = Type.Boolean();

// Every instant a date can hold: a year outside 0000 to 9999 is written, and read, in ISO 8601's
// expanded form ("+010000-01-01T00:00:00.000Z"), which has room for all of them.
const documentDates = { minimumTimestamp: -8.64e15, maximumTimestamp: 8.64e15 };

/** The date is valid and can be written in the document's date form. */
export function isDocumentDate(date: Date): boolean {
  const time = date.getTime();
  return time >= documentDates.minimumTimestamp && time <= documentDates.maximumTimestamp;
}

// In memory a date is a Date; encoding makes a Date of anything (a copy of a Date, or the
// reading of a document's date text), and the result must then hold a valid instant.
export const DateSchema = Type.Transform(Type.Date(documentDates))
  .Decode((value) => value)
  .Encode((value) => new Date(value));
export const NullableDateSchema = Type.Union([DateSchema, Type.Null()]);

export const ItemSchema = Type.Object({
  id: IdSchema,
  parent_id: ParentIdSchema,
  position: PositionSchema,
  text: Type.Optional(TextSchema),
  finished: Type.Optional(FinishedSchema),
  finishedAt: Type.Optional(NullableDateSchema),
  createdAt: Type.Optional(NullableDateSchema),
  updatedAt: Type.Optional(NullableDateSchema),
  trashed: Type.Optional(TrashedSchema),
  trashedAt: Type.Optional(NullableDateSchema),
});

export const DocumentSchema = Type.Array(ItemSchema);

/** One failing value: its JSON Pointer, the value itself (absent for a missing key) and why. */
export interface ValidationError {
  readonly path: string;
  readonly value?: unknown;
  readonly message: string;
}

/** Where a value first fails and why, named by the schema alone: never the value itself. */
export interface FirstFailure {
  /** The JSON Pointer of the failing value. */
  readonly path: string;
  readonly message: string;
}

export interface SchemaChecker<S extends TSchema> {
  check(value: unknown): value is StaticDecode<S>;
  errors(value: unknown): ValidationError[];
  /** The first failure, found without walking past it; none when the value passes. */
  firstFailure(value: unknown): FirstFailure | undefined;
  /** Converts the dates; throws "The encoded value does not match the expected schema". */
  encode(value: unknown): StaticDecode<S>;
}

/**
 * The checker of `schema`, compiled on first use: compiling every one as the page loads held up
 * its first frame.
 */
export function schemaChecker<S extends TSchema>(schema: S): SchemaChecker<S> {
  let compiled: ReturnType<typeof TypeCompiler.Compile<S>> | null = null;
  const checker = () => (compiled ??= TypeCompiler.Compile(schema));
  return {
    check: (value): value is StaticDecode<S> => checker().Check(value),
    errors: (value) =>
      [...checker().Errors(value)].map(({ path, value, message }) => ({ path, value, message })),
    firstFailure: (value) => {
      const failure = checker().Errors(value).First();
      return failure && { path: failure.path, message: failure.message };
    },
    encode: (value) => checker().Encode(value as never) as StaticDecode<S>,
  };
}

export const parentIdChecker = schemaChecker(ParentIdSchema);
export const positionChecker = schemaChecker(PositionSchema);
export const textChecker = schemaChecker(TextSchema);
export const finishedChecker = schemaChecker(FinishedSchema);
export const trashedChecker = schemaChecker(TrashedSchema);
export const itemChecker = schemaChecker(ItemSchema);
export const documentChecker = schemaChecker(DocumentSchema);

const formats: Record<string, RegExp> = {
  email: /^[^\s@]+@[^\s@]+\.[^\s@]+$/,
  "date-time": /^\d{4}-\d{2}-\d{2}[Tt ]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$/,
  time: /^\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})?$/,
  date: /^\d{4}-\d{2}-\d{2}$/,
  ipv4: /^((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)$/,
  ipv6: /^(([0-9a-f]{1,4}:){7}[0-9a-f]{1,4}|(([0-9a-f]{1,4}:){0,6}[0-9a-f]{1,4})?::(([0-9a-f]{1,4}:){0,6}[0-9a-f]{1,4})?)$/i,
  url: /^[a-z][a-z\d+.-]*:\/\/[^\s/?#]+[^\s]*$/i,
  cuid2: /^[a-z0-9]{24}$/,
};

/** Registers the string formats of the validator; run once at start, before the first check. */
export function registerFormats(): void {
  for (const [name, pattern] of Object.entries(formats)) {
    FormatRegistry.Set(name, (value) => pattern.test(value));
  }
}

/** (null, the same value) when it passes; else an error listing every validation error. */
export function validate<S extends TSchema>(
  checker: SchemaChecker<S>,
  value: unknown,
): ResultPair<StaticDecode<S>> {
  if (checker.check(value)) return [null, value];
  return [new Error("Validation failed: " + JSON.stringify(checker.errors(value))), undefined];
}

/** The value when it passes; else throws `validate`'s error. */
export function validateOrThrow<S extends TSchema>(
  checker: SchemaChecker<S>,
  value: unknown,
): StaticDecode<S> {
  const [error, result] = validate(checker, value);
  if (error !== null) throw error;
  return result as StaticDecode<S>;
}
