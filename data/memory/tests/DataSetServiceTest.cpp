// Filled in by the memory dataset work.
