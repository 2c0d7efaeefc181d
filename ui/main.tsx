import "./core/views/theme.css";
import "./shell/base.css";
import "./shell/shell.css";
import "./documents/documents.css";
import { startInterface } from "./shell/bootstrap";

startInterface(document.getElementById("root")!);
