# towertime's peers: towertime's own program (towertime_peer.cpp) on another
# solver, each built as towertime_NAME. make bench compares towertime with
# each (bench/compare.sh, which reads them from peers.txt in the build's
# bench/), and the speed page in the browsers with the first:
#   yardstick    the rule's search written from the rule alone, making its
#                tests as the rule words them
#   recursive    the textbook recursion
#   transcribed  the move rule written out line by line
set(TOWERS_PEERS yardstick recursive transcribed)

# The goals, the one place they are set: towertime takes at most
# TOWERS_GOAL_TIME_PEER times the peer's time, and executes at most
# TOWERS_GOAL_INSTRUCTIONS_PEER times its instructions (a test,
# timed_solve_instructions). make bench shows each beside its figure, the
# speed page its own, and tests/documents/facts.py holds the documents to them.
set(TOWERS_GOAL_TIME_yardstick 0.55)
set(TOWERS_GOAL_INSTRUCTIONS_yardstick 0.80)
set(TOWERS_GOAL_TIME_recursive 0.25)

set(towers_peer_sources ${CMAKE_CURRENT_LIST_DIR})

# towers_peer_programs(PEER...): towertime_PEER for each PEER.
function(towers_peer_programs)
  if(NOT TARGET reference_solvers)
    add_library(reference_solvers STATIC ${towers_peer_sources}/transcription.cpp ${towers_peer_sources}/solvers.cpp)
    target_include_directories(reference_solvers PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(reference_solvers PUBLIC tower towertime_core)
  endif()
  foreach(peer ${ARGN})
    add_executable(towertime_${peer} ${towers_peer_sources}/towertime_peer.cpp)
    target_compile_definitions(towertime_${peer} PRIVATE TOWERS_PEER=solve_${peer})
    target_link_libraries(towertime_${peer} PRIVATE reference_solvers)
  endforeach()
endfunction()
