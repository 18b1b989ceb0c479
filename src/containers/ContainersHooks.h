#pragma once

// Makes the containers the engine registers at start-up known to the registry: DCArray of bool,
// Color, DCArray<String>, float, int, String and Vector3; Map from String to bool, float, int,
// String, DCArray<String> and Vector3; Map<Symbol,Symbol>; Set<String>. Calling it again
// changes nothing.
void RegisterContainersTypes();
// Sets meta's MetaHooks::mpConvertContainer to ContainerInterface::ConvertContainer.
void InstallContainersHooks();
