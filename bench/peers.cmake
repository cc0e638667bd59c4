# towertime's peers: towertime's own program (towertime_peer.cpp) on another
# solver, each built as towertime_NAME. make bench compares towertime with
# each (bench/compare.sh, which reads them from peers.txt in the build's
# bench/), and the speed page in the browsers with the first:
#   yardstick    the rule's search written from the rule alone, in the
#                fastest form we know (the goal: towertime at most 1.15
#                times its time, and 1.05 times its instructions)
#   recursive    the textbook recursion (the goal: at most 0.75 times it)
#   transcribed  the move rule written out line by line
set(TOWERS_PEERS yardstick recursive transcribed)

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
