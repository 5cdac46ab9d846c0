// The reply worker's entry: see replyAnswer.ts for what it does with each request.
import { answerRequest, type ReplyMessage, type ReplyRequest } from "./replyAnswer";

const post = (message: ReplyMessage) => (self as unknown as { postMessage(message: ReplyMessage): void }).postMessage(message);

self.addEventListener("message", (event: MessageEvent<ReplyRequest>) => void answerRequest(event.data, post));

post({ type: "ready" });
