// Terminal backend: filled in by the terminal work.
