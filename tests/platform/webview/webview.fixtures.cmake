# The browser-engine tests run the real engine (headless).
target_link_libraries(WebViewTest PRIVATE lumetra_webview)
