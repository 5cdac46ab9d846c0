// The page's desk actions (see desk_actions.hpp): window.__ZARVO_DESK__ = { print, openFolder },
// each asking the program through the zarvoDesk handler and settling with its value, or failing
// with its text.
(() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zarvoDesk;
  if (!channel || window.__ZARVO_DESK__) return;
  const ask = (message) => channel.postMessage(JSON.stringify(message)).then((text) => {
    const reply = JSON.parse(text);
    return reply.ok ? reply.value : Promise.reject(reply.error);
  });
  const print = (job) => ask({ action: 'print', title: String((job && job.title) || ''),
                               html: job && typeof job.html === 'string' ? job.html : null,
                               landscape: !!(job && job.landscape === true) });
  const openFolder = (path) => ask({ action: 'openFolder', path: String(path) });
  Object.defineProperty(window, '__ZARVO_DESK__', {
    value: Object.freeze({ print, openFolder }), writable: false, configurable: false, enumerable: false,
  });
})();
