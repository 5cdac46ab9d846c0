// Rows of the messages page, today's messages, the template editor and the frame's entry points.
export const screensRows: Readonly<Record<string, string>> = {};
