// What the messaging browser tests share: a member record as the front desk's form sends it,
// and a wait for a state the test can only read from outside the page (the devserver's opened
// links, the send log).
import { localDateText } from "./harness.mjs";

/** A member whose subscription started 20 days ago and ends `endInDays` from today. */
export function memberInput(id, fullName, phoneNumber, endInDays, goal = null) {
  return {
    id, fullName, gender: "male", phoneNumber, goal, subscriptionPrice: 0,
    subscriptionStartDate: localDateText(-20), subscriptionEndDate: localDateText(endInDays),
    packageId: null, offerId: null, qrCode: null, photo: null,
  };
}

/** Polls `check` until it gives a value, for at most a minute. */
export async function until(what, check) {
  const deadline = Date.now() + 60_000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/**
 * A stand-in of the WhatsApp Cloud API for `zarvo-devserver --wa-base-url`: records every request
 * and answers as `fake.refuse` says: null accepts everything, "token" refuses the access token,
 * "text" refuses free texts but takes templates (a member silent for over a day), a number
 * refuses messages to that number only.
 */
export async function startCloudStandIn({ verifiedName = "Iron Hall", displayNumber = "+20 100 000 0000" } = {}) {
  const { createServer } = await import("node:http");
  const fake = { requests: [], refuse: null, url: "" };
  const server = createServer((request, response) => {
    let text = "";
    request.on("data", (chunk) => {
      text += chunk;
    });
    request.on("end", () => {
      const body = text ? JSON.parse(text) : null;
      fake.requests.push({ method: request.method, path: request.url, authorization: request.headers.authorization, body });
      const reply = (status, answer) => {
        response.writeHead(status, { "Content-Type": "application/json" });
        response.end(JSON.stringify(answer));
      };
      if (fake.refuse === "token") return reply(401, { error: { message: "Invalid OAuth access token", code: 190 } });
      if (body?.type === "text" && fake.refuse === "text") {
        return reply(400, { error: { message: "Re-engagement message: more than 24 hours have passed", code: 131047 } });
      }
      if (body && fake.refuse === body.to) return reply(400, { error: { message: `No WhatsApp account for ${body.to}`, code: 131026 } });
      if (request.method === "GET") return reply(200, { display_phone_number: displayNumber, verified_name: verifiedName, id: "1" });
      return reply(200, { messaging_product: "whatsapp", messages: [{ id: `wamid.${fake.requests.length}` }] });
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  fake.url = `http://127.0.0.1:${server.address().port}`;
  fake.close = () => new Promise((resolve) => server.close(resolve));
  return fake;
}
