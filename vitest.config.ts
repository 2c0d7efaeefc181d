import { defineConfig } from "vitest/config";

export default defineConfig({
  esbuild: { jsx: "automatic" },
  test: {
    include: ["ui/**/*.test.ts", "ui/**/*.test.tsx", "scripts/**/*.test.ts"],
    environment: "node",
    globals: true,
    setupFiles: ["ui/core/testing/setup-dom.ts"],
  },
});
