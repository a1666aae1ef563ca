# The libraries of the tower, lowest first, and the libraries each one builds on directly. A
# library may use what its direct ones use, and so on down: calls go down, signals go up through
# interfaces the lower library owns (the floor host, the screen hooks). CMakeLists.txt links each
# library only to libraries below it, and CheckLayers.cmake fails on any include that runs upward.
set(TOWER_LAYERS engine sdk records economy idle game screens tutorial merge tools content sim desktop app)

set(TOWER_USES_engine "")
set(TOWER_USES_sdk engine)
set(TOWER_USES_records engine)
set(TOWER_USES_economy sdk records)
set(TOWER_USES_idle economy)
set(TOWER_USES_game idle)
set(TOWER_USES_screens game)
set(TOWER_USES_tutorial game)
set(TOWER_USES_merge game)
set(TOWER_USES_tools game)
set(TOWER_USES_content screens tutorial merge tools)
set(TOWER_USES_sim content)
set(TOWER_USES_desktop content)
set(TOWER_USES_app sim desktop)

# The test suite of a layer (tests/<layer>) may use that layer and what is below it. The suites
# of these layers run the whole game through the test kit's game session, which starts the scene
# sim/ assembles: they may use sim/ as well (only sim/ itself, not what sim/ builds on).
set(TOWER_TESTS_ON_THE_GAME game screens tutorial merge tools content desktop)

# tower_layer_below(OUT NAME): every library NAME may use, directly or through others.
function(tower_layer_below out name)
  set(result "")
  set(pending ${TOWER_USES_${name}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST result)
      list(APPEND result ${next})
      list(APPEND pending ${TOWER_USES_${next}})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
