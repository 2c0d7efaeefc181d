import { defineConfig } from "vitest/config";

export default defineConfig({
  esbuild: { jsx: "automatic" },
  test: {
    include: ["ui/**/*.test.ts", "ui/**/*.test.tsx", "scripts/**/*.test.ts"],
    environment: "node",
    globals: true,
    // The default 5 s is too short for the property tests on a loaded machine.
    testTimeout: 20000,
    hookTimeout: 20000,
    setupFiles: ["ui/core/testing/setup-dom.ts"],
  },
});
