import { useEffect } from "react";
import { useKeyboardBindings } from "../core/input/keyboard-bindings";
import { invoke, runsInHost } from "../host/bridge";

export function App() {
  useKeyboardBindings();
  useEffect(() => {
    if (runsInHost()) void invoke("show_window").catch((error) => console.error(error));
  }, []);
  return <div className="app" />;
}
