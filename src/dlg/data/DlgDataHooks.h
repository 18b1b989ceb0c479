#pragma once

// Makes the dialog data types the engine registers known to the registry: the choices,
// conditions, folder child and every node type with its elements, DlgObjectProps,
// Map<DlgObjID,int,DlgObjIDLess>, and the element instance data of sequence and parallel nodes
// with their arrays. Calling it again changes nothing.
void RegisterDlgDataTypes();
