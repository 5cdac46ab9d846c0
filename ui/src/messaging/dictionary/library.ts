// Rows of the message vocabulary, the composer, the plan generator and Cloud API sending.
export const libraryRows: Readonly<Record<string, string>> = {};
