  call: function (funcID, args) {
    function uuidv4() {
      return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, function (c) {
        var r = Math.random() * 16 | 0;
        var v = c === 'x' ? r : (r & 0x3 | 0x8);
        return v.toString(16);
      });
    }
    var id = uuidv4();
    return new Promise(function (resolve, reject) {
      function exec(message) {
        if (message.data.uuid === id) {
          window.chrome.webview.removeEventListener('message', exec);
          if (message.data.success) {
            resolve(message.data.result);
          } else {
            reject(message.data.result);
          }
        }
      }
      window.chrome.webview.addEventListener('message', exec);
      window.chrome.webview.postMessage({id: funcID, uuid: id, data: args});
    });
  },
