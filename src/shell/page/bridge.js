// The page's one road to the program's commands, given to every top-level page at document start:
// window.__ZARVO__.invoke(name, args) settles with the command's value or its error text, exactly
// as the command wrote it. The screens call it through the command client (ui/src/lib/commands.ts),
// and the desktop test calls it directly: both read and join replies here.
//
// A reply comes back from the program as text. A small one is its envelope,
// {"ok":true,"value":…} or {"ok":false,"error":"…"}. A big one is a ticket instead, by which the
// page takes it once from the program's part in the web process (page_extension.cpp): a function
// part(i) whose part(0) is the head ({ envelope, keys, lists }: the envelope with its long lists
// emptied, the key of each of those lists, null for a reply that is itself a list, and the list
// of each slice) and part(i) the i-th slice of rows, a JSON list. Each slice is parsed in a task of
// its own, so the page keeps answering while a year's report is put together.
//
// request and take are invoke's two steps, offered apart for the desktop test, which checks that a
// ticket is given once.
(() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zarvo;
  // The web process's means of taking a big reply: kept here, and off the window.
  const takeFile = typeof window.__zarvoTakeReply === 'function' ? window.__zarvoTakeReply : null;
  delete window.__zarvoTakeReply;
  if (!channel || window.__ZARVO__) return;

  const describe = (error) => String((error && error.message) || error);

  // { text } for a small reply's envelope (every envelope begins with "{"), { ticket } for a big one.
  const request = (name, args) => new Promise((resolve, reject) => {
    let message;
    try {
      message = JSON.stringify({ cmd: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      reject(describe(error));
      return;
    }
    channel.postMessage(message).then(
      (text) => resolve(String(text).charAt(0) === '{' ? { text } : { ticket: text }),
      (error) => reject(describe(error)));
  });

  // A big reply's parts, once; null when the ticket gives nothing.
  const take = (ticket) => new Promise((resolve) => {
    if (!takeFile) {
      resolve(null);
      return;
    }
    try {
      takeFile(String(ticket), resolve);
    } catch (error) {
      resolve(null);
    }
  });

  // Lets the page's other work run before going on (a message, which no timer clamps).
  const nextTask = () => new Promise((done) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      done();
    };
    port2.postMessage(null);
  });

  // The envelope put back together from its parts: each long list's rows pushed in place, so the
  // value keeps the reply's key order.
  const join = async (part) => {
    const head = JSON.parse(part(0));
    const { envelope } = head;
    if (!envelope.ok) return envelope;
    const lists = head.keys.map((key) => (key === null ? envelope.value : envelope.value[key]));
    for (let i = 1; i <= head.lists.length; i++) {
      await nextTask();
      const rows = part(i);
      if (rows === null) throw new Error('The reply ended before its last part');
      const target = lists[head.lists[i - 1]];
      for (const row of JSON.parse(rows)) target.push(row);
    }
    return envelope;
  };

  const read = async (delivery) => {
    if (delivery.text !== undefined) return JSON.parse(delivery.text);
    const part = await take(delivery.ticket);
    if (!part) throw new Error('The reply could not be taken from the program');
    return join(part);
  };

  const invoke = (name, args) => request(name, args).then(read).then(
    (envelope) => (envelope.ok ? envelope.value : Promise.reject(envelope.error)),
    (error) => Promise.reject(typeof error === 'string' ? error : describe(error)));

  Object.defineProperty(window, '__ZARVO__', {
    value: Object.freeze({ invoke, request, take }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
