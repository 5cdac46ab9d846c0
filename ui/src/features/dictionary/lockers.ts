export const lockersRows: Readonly<Record<string, string>> = {
};
