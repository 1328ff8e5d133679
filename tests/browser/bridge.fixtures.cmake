# The bridge's end-to-end tests run the real engine (headless) and a local HTTP server.
target_link_libraries(BridgeEndToEndTest PRIVATE lumetra_webview Qt6::Network)
