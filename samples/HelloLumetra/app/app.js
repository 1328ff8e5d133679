// Hello Lumetra: asks the host for its version, its mode and its window's caption through
// window.kvo, gives a compiled app's window a caption of its own, and lets the user close the
// compiled app from the page. Once the page has what it needs, its body says so
// in data-state ("ready", "no-host" in a plain browser, "failed" when the host did not answer).
'use strict';

function show(id, text) {
  document.getElementById(id).textContent = text;
}

function status(text, failed) {
  const line = document.getElementById('status');
  line.textContent = text;
  line.classList.toggle('failed', Boolean(failed));
}

function settle(state) {
  document.body.dataset.state = state;
}

async function start() {
  if (!window.kvo) {
    // Opened in a plain browser: there is no host to ask.
    show('host-version', 'no host');
    show('host-mode', 'a plain browser');
    show('window-caption', 'no window of the host');
    status('Open this app in the designer or compile it to talk to the host.', true);
    settle('no-host');
    return;
  }
  let runtime = false;
  try {
    show('host-version', await window.kvo.hello());
    runtime = await window.kvo.isRuntime();
    show('host-mode', runtime ? 'a compiled app' : 'the designer preview');
  } catch (error) {
    status('The host did not answer: ' + error, true);
    settle('failed');
    return;
  }

  try {
    if (runtime) {
      // Compiled: the page names its own window (the designer's window keeps its caption).
      const caption = await window.kvo.window.getTitle();
      await window.kvo.window.setTitle({ title: caption + ' - ready' });
    }
    show('window-caption', await window.kvo.window.getTitle());
  } catch (error) {
    status('The host did not answer: ' + error, true);
    settle('failed');
    return;
  }

  if (!runtime) {
    // Closing is for compiled apps; the preview stays open in the designer.
    status('Compile the app to close it from the page.');
    settle('ready');
    return;
  }

  const button = document.getElementById('close-button');
  button.addEventListener('click', () => {
    status('Closing...');
    window.kvo.app.close();
  });
  button.disabled = false;
  status('Ready: close the app from here or with its window.');
  settle('ready');
}

document.addEventListener('DOMContentLoaded', start);
