// Given to the page only when the program reports its start-up (ZARVO_REPORT_STARTUP=1, for the
// desktop benchmark): tells the program once, through the zarvoStartup handler, that the page has
// drawn its first text or picture.
(() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zarvoStartup;
  if (!channel) return;
  let sent = false;
  const send = () => {
    if (sent) return;
    sent = true;
    channel.postMessage('first-content');
  };
  try {
    new PerformanceObserver((list) => {
      if (list.getEntriesByName('first-contentful-paint').length) send();
    }).observe({ type: 'paint', buffered: true });
  } catch (error) {
    // Without paint timing: the first frame after the page has put something in its root.
    const watch = () => {
      const root = document.getElementById('root');
      if (root && root.firstElementChild) requestAnimationFrame(() => requestAnimationFrame(send));
      else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  }
})();
