import { defineConfig } from "vitest/config";

export default defineConfig({
  esbuild: { jsx: "automatic" },
  test: {
    include: ["ui/**/*.test.ts", "ui/**/*.test.tsx"],
    environment: "node",
    globals: true,
  },
});
