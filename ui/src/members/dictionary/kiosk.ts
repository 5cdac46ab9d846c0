// Arabic interface text -> English, for the members area's kiosk screens.
export const kioskRows: Readonly<Record<string, string>> = {
};
