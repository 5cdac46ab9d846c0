export const familiesRows: Readonly<Record<string, string>> = {
};
