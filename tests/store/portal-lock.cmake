# Read by ctest after the discovered tests are known.
set(portal_tests
  AppearanceTest.NoPortalCountsAsLight
  AppearanceTest.SystemFollowsThePortalAndItsChanges
  AppearanceTest.TheAppsOwnChoiceComesFirst
  AppearanceTest.AnOlderPortalIsReadThroughRead)
set_tests_properties(${portal_tests} PROPERTIES RESOURCE_LOCK desktop-portal)
