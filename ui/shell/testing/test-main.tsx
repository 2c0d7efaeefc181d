// The entry of the test build's interface (`vite build --mode test-build`): the program's own
// start, then the store and the file commands handed to the whole-program tests. The release
// interface is built from `ui/main.tsx` alone and holds none of this.
import "../../main";
import { rootStore } from "../root-store";
import { offerToTestHarness } from "./test-harness";

offerToTestHarness(rootStore());
