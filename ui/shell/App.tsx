import { useEffect } from "react";
import { invoke, runsInHost } from "../host/bridge";

export function App() {
  useEffect(() => {
    if (runsInHost()) void invoke("show_window").catch((error) => console.error(error));
  }, []);
  return <div className="app" />;
}
