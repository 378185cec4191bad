// Filled in by the page's own work.
