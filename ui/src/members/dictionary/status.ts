// Arabic interface text -> English, for the members area's status screens.
export const statusRows: Readonly<Record<string, string>> = {
};
