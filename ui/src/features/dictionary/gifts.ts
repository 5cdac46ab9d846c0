export const giftsRows: Readonly<Record<string, string>> = {
};
