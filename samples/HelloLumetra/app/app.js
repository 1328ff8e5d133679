// Hello Lumetra: asks the host for its version and its mode through window.kvo, and lets the
// user change the window's title.
'use strict';

function show(id, text) {
  document.getElementById(id).textContent = text;
}

function status(text, failed) {
  const line = document.getElementById('status');
  line.textContent = text;
  line.classList.toggle('failed', Boolean(failed));
}

async function refreshTitle() {
  try {
    show('window-title', await window.kvo.window.getTitle());
  } catch (error) {
    show('window-title', 'unknown (' + error + ')');
  }
}

async function start() {
  if (!window.kvo) {
    // Opened in a plain browser: there is no host to ask.
    show('host-version', 'no host');
    show('host-mode', 'a plain browser');
    show('window-title', document.title);
    status('Open this app in the designer or compile it to talk to the host.', true);
    return;
  }
  let runtime = false;
  try {
    show('host-version', await window.kvo.hello());
    runtime = await window.kvo.isRuntime();
    show('host-mode', runtime ? 'a compiled app' : 'the designer preview');
  } catch (error) {
    status('The host did not answer: ' + error, true);
  }
  await refreshTitle();

  if (!runtime) {
    // Setting the title is for compiled apps only; the preview never answers it.
    document.querySelector('#title-form button').disabled = true;
    status('Compile the app to set its window title from the page.');
    return;
  }

  document.getElementById('title-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const title = document.getElementById('title-input').value;
    try {
      await window.kvo.window.setTitle({ title: title });
      await refreshTitle();
      status('The window title is now "' + title + '".');
    } catch (error) {
      status('The title could not be set: ' + error, true);
    }
  });
}

document.addEventListener('DOMContentLoaded', start);
