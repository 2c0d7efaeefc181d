// The application's name and version as the host reports them from its build-time configuration.
import { invoke } from "./bridge";

export function getAppVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}

export function getAppName(): Promise<string> {
  return invoke<string>("plugin:app|name");
}
