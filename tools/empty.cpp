// The one source of the object library that builds the GUI-free concerns' precompiled header.
