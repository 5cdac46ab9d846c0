// What the browser tests of the reports' tabs share: opening a tab, and reading the spreadsheet
// an Excel button saves.
import { readFile } from "node:fs/promises";
import ExcelJS from "exceljs";

/** Opens the reports tab named `name` and waits for its block `ready` (a test id). */
export async function openTab(page, name, ready) {
  await page.getByRole("tab", { name, exact: true }).click();
  await page.getByTestId(ready).waitFor();
}

/** The download that `click` starts, read back: its file name and its first sheet. */
export async function downloadOf(page, click) {
  const [download] = await Promise.all([page.waitForEvent("download"), click()]);
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(await readFile(await download.path()));
  return { name: download.suggestedFilename(), sheet: workbook.worksheets[0] };
}
