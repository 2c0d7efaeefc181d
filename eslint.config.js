// Lint of the interface: typescript-eslint's recommended rules, and the layers' import order.
// Each layer may import only the layers listed below it:
//   ui/shell                                  starts the interface, builds the RootStore
//   ui/documents, ui/printing, ui/updates     features, independent of one another
//   ui/core: views <- input <- commands <- state <- model
//   ui/host                                   the only module that touches the bridge
// ui/core reaches the host only through the services handed in with the store. Tests and their
// fixtures (ui/**/testing) may build the whole program and are not held to the order.
import importPlugin from "eslint-plugin-import";
import tseslint from "typescript-eslint";

const features = ["./ui/documents", "./ui/printing", "./ui/updates"];
const aboveCore = ["./ui/shell", ...features];
const core = [
  "./ui/core/model",
  "./ui/core/state",
  "./ui/core/commands",
  "./ui/core/input",
  "./ui/core/views",
];

/** The core's layers: each may not import the ones above it, the layers above the core or the host. */
const coreZones = core.map((layer, index) => ({
  target: layer,
  from: [...core.slice(index + 1), ...aboveCore, "./ui/host", "./ui/core/testing"],
  message: "The interface core imports only its own lower layers; the host comes with the store.",
}));

const featureZones = features.map((feature) => ({
  target: feature,
  from: ["./ui/shell", ...features.filter((other) => other !== feature)],
  message: "A feature imports the core and the host, never the shell or another feature.",
}));

const hostZone = {
  target: "./ui/host",
  from: "./ui",
  except: ["./host"],
  message: "The host module is the bottom layer: it imports nothing else of the interface.",
};

export default tseslint.config(
  { ignores: ["build/**", "node_modules/**", "e2e/**", "scripts/**", "tools/**", "resources/**"] },
  {
    files: ["ui/**/*.{ts,tsx}"],
    extends: [...tseslint.configs.recommended],
    rules: {
      // A leading underscore marks a value left out on purpose.
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", ignoreRestSiblings: true },
      ],
    },
  },
  {
    files: ["ui/**/*.{ts,tsx}"],
    ignores: ["ui/**/*.test.{ts,tsx}", "ui/**/testing/**"],
    plugins: { import: importPlugin },
    settings: { "import/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } } },
    rules: {
      "import/no-restricted-paths": ["error", { zones: [...coreZones, ...featureZones, hostZone] }],
    },
  },
);
