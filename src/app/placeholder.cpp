// Keeps the app library non-empty until the driver pieces arrive.
