// What the update flow needs of the toast provider; the shell hands its toaster in.

/** A toast as the update toast list draws it. */
export interface UpdateToast {
  readonly id: number;
  readonly title: string;
  readonly description?: string;
  readonly actionText?: string;
  readonly action?: () => void;
}

export interface UpdateToastOptions extends Omit<UpdateToast, "id"> {
  readonly kind: "info";
  /** 0 keeps the toast until it is closed. */
  readonly duration: number;
}

export interface UpdateToasts {
  /** The toasts on show, newest first (observable). */
  readonly shown: readonly UpdateToast[];
  add(options: UpdateToastOptions): number;
  close(id: number): void;
}
