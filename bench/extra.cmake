# The browse grid benchmark loads the views' QML modules.
if(TARGET bench_browse_grid AND TARGET vantile_browseplugin)
  target_link_libraries(bench_browse_grid PRIVATE vantile_browseplugin vantile_designplugin vantile_storeplugin
    Qt6::Quick Qt6::Qml)
endif()

# The artwork memory benchmark shows the browse grid over the real image cache.
if(TARGET bench_artwork_memory AND TARGET vantile_browseplugin)
  target_link_libraries(bench_artwork_memory PRIVATE vantile_browseplugin vantile_designplugin vantile_storeplugin
    Qt6::Quick Qt6::Qml)
endif()

# The update download benchmark runs the updater's fetch and checks the signature with OpenSSL.
if(TARGET bench_update_fetch AND TARGET vantile_updates)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  target_link_libraries(bench_update_fetch PRIVATE vantile_updates Qt6::Network OpenSSL::Crypto)
endif()
