# The browse grid benchmark loads the views' QML modules.
if(TARGET bench_browse_grid AND TARGET vantile_browseplugin)
  target_link_libraries(bench_browse_grid PRIVATE vantile_browseplugin vantile_designplugin vantile_storeplugin
    Qt6::Quick Qt6::Qml)
endif()
