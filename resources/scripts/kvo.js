/*
 * window.kvo: the functions of the host program, reached from the pages of the app.
 * Every function returns a promise that settles with the host's answer.
 * kvo.events holds the hooks the host calls when something happens outside the page.
 */
window.kvo = {
//@kvo-call@
//@kvo-functions@
  events: {
    onCloseQuery: function () { window.kvo.app.close(); },
    onMainMenuItemClick: function (itemId) {},
    onTrayMenuItemClick: function (itemId) {},
    onTrayIconClick: function () {},
    onNotificationClick: function (notifName) {}
  }
};
