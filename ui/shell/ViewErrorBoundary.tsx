import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  readonly children?: ReactNode;
  /** Leads back to the start screen: called before the views are drawn again. */
  readonly onReset: () => void;
}

/**
 * A view that throws while drawing takes down only what this boundary holds: in its place a
 * message says what failed, with a way back to the start screen.
 */
export class ViewErrorBoundary extends Component<Props, { error: unknown }> {
  override state: { error: unknown } = { error: null };

  static getDerivedStateFromError(error: unknown) {
    return { error };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("A view failed:", error, info.componentStack);
  }

  override render() {
    const { error } = this.state;
    if (error === null) return this.props.children;
    return (
      <div className="view-failure" role="alert">
        <h2>The document cannot be shown</h2>
        <p className="view-failure-reason">{error instanceof Error ? error.message : String(error)}</p>
        <button
          type="button"
          onClick={() => {
            this.props.onReset();
            this.setState({ error: null });
          }}
        >
          Back to the start screen
        </button>
      </div>
    );
  }
}
