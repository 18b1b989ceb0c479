#pragma once

// Makes the services' engine types known to the registry: DCArray<Handle<Rules>>, and Note and
// Rules, whose handles find them by file extension. Calling it again changes nothing.
void RegisterServicesTypes();
